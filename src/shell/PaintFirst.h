#pragma once

class QWidget;

namespace shell {

// For a window whose first fill takes long: shows it and lets it be drawn
// (waiting at most a moment for the window system to map it) before the
// caller starts the work, so the user sees the window and the busy pointer
// at once. The fill still runs before the caller returns, so whoever opened
// the window finds it filled. Only events other than user input are
// handled meanwhile.
void paintFirst(QWidget *window);

} // namespace shell
