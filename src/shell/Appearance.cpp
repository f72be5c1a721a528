#include "shell/Appearance.h"

#include "data/AppFolder.h"
#include "shell/Twips.h"

#include <QApplication>
#include <QDir>
#include <QFontDatabase>
#include <QImage>
#include <QPalette>
#include <QPixmap>
#include <QPixmapCache>
#include <QPointer>
#include <QStyle>
#include <QStyleFactory>

namespace shell {

void installFontSubstitutions()
{
#ifdef Q_OS_WIN
    // The layouts name the faces as Chinese Windows shows them; every Windows
    // has them under their English names too (KaiTi since Vista, before that
    // KaiTi_GB2312). The free faces below come after them.
    QFont::insertSubstitutions(QString::fromUtf8(kSongTi), {QStringLiteral("SimSun"), QStringLiteral("NSimSun")});
    QFont::insertSubstitutions(QString::fromUtf8(kKaiTi),
                               {QStringLiteral("KaiTi"), QStringLiteral("KaiTi_GB2312"), QStringLiteral("STKaiti")});
#endif
    // Where the Windows fonts are missing, the Debian CJK fonts stand in.
    QFont::insertSubstitutions(QString::fromUtf8(kSongTi),
                               {QStringLiteral("WenQuanYi Zen Hei"), QStringLiteral("Noto Sans CJK SC")});
    QFont::insertSubstitutions(QStringLiteral("SimSun"), {QStringLiteral("WenQuanYi Zen Hei")});
    QFont::insertSubstitutions(QString::fromUtf8(kKaiTi),
                               {QStringLiteral("AR PL UKai CN"), QStringLiteral("AR PL UKai TW"),
                                QStringLiteral("WenQuanYi Zen Hei")});
    QFont::insertSubstitutions(QStringLiteral("KaiTi"), {QStringLiteral("AR PL UKai CN")});
}

void setupAppearance(QApplication &app)
{
    installFontSubstitutions();
    if (QStyle *fusion = QStyleFactory::create(QStringLiteral("Fusion")))
        app.setStyle(fusion); // honours the back colours of graphical buttons
    QPalette palette = app.style()->standardPalette();
    const QColor face = vbColor(kActiveBorder);
    palette.setColor(QPalette::Window, face);
    palette.setColor(QPalette::Button, face);
    // A record shown in browse mode sits in a disabled frame: its text must
    // stay readable, while captions and buttons still look disabled.
    palette.setColor(QPalette::Disabled, QPalette::Text, QColor(64, 64, 64));
    palette.setColor(QPalette::Disabled, QPalette::WindowText, QColor(112, 112, 112));
    app.setPalette(palette);
    app.setFont(songTi(9));
    app.setWindowIcon(appIcon());
    // The style keeps every bevel it has drawn (10 MiB by default), about
    // 1.4 MiB of pictures once every window is open, and drawing one again
    // costs no visible time. A few small ones are worth keeping.
    QPixmapCache::setCacheLimit(kPixmapCacheKiB);
}

QFont songTi(double pointSize, bool bold)
{
    QFont font(QString::fromUtf8(kSongTi));
    font.setPointSizeF(pointSize);
    font.setBold(bold);
    return font;
}

QFont kaiTi(double pointSize, bool bold)
{
    QFont font(QString::fromUtf8(kKaiTi));
    font.setPointSizeF(pointSize);
    font.setBold(bold);
    return font;
}

QString appIconPath()
{
    return QDir(db::appFolder()).filePath(QStringLiteral("tarnwell.png"));
}

namespace {

// The icon made once per picture, owned by the application object so that it
// goes before the window system does.
class IconStore final : public QObject
{
public:
    using QObject::QObject;
    QString path;
    QIcon icon;
};

} // namespace

QIcon appIcon()
{
    const QString path = appIconPath();
    if (!qApp)
        return QIcon(path);
    static QPointer<IconStore> store;
    if (!store)
        store = new IconStore(qApp);
    if (store->path != path || store->icon.isNull()) {
        // The picture is large (256 pixels). Every window holds its icon in
        // each size it has and hands all of them to the window system, so
        // it gets the sizes title bars, task bars and the splash show, made
        // once, instead of its own copy of the large picture.
        store->path = path;
        store->icon = QIcon();
        const QImage picture(path);
        if (!picture.isNull()) {
            for (const int size : {16, 24, 32, 48, 64})
                store->icon.addPixmap(QPixmap::fromImage(
                    picture.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
        }
    }
    return store->icon;
}

} // namespace shell
