#pragma once
// The icon theme set-up: freedesktop names resolve through the desktop's theme, with Breeze as the
// fallback. Where the platform names no theme and no search path (the offscreen platform of tests and
// screenshots), the XDG icon folders are searched and Breeze is the theme.

namespace blurhashimage {

/// Main thread, before the first icon is looked up; calling it again changes nothing.
void installIconTheme();

} // namespace blurhashimage
