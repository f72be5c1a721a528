#pragma once

#include <QFont>
#include <QIcon>
#include <QString>

class QApplication;

namespace shell {

// The family names the layouts ask for; each resolves to an installed font
// that draws Chinese (never boxes).
inline constexpr auto kSongTi = "宋体";
inline constexpr auto kKaiTi = "楷体_GB2312";

// What the style may keep of the pictures it has drawn.
inline constexpr int kPixmapCacheKiB = 256;

// Installs the style, palette and font substitutions every window relies on.
void setupAppearance(QApplication &app);
void installFontSubstitutions();

QFont songTi(double pointSize, bool bold = false);
QFont kaiTi(double pointSize, bool bold = false);

// The program's icon, the picture beside the executable.
QIcon appIcon();
QString appIconPath();

} // namespace shell
