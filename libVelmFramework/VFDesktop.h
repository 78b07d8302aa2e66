// The framework's one way to hand a URL to the desktop (manual, download and mail links): only
// http, https, mailto and file URLs pass, so a text from a style file or a server cannot make the
// desktop run another kind of handler.
#pragma once
#include <QUrl>
#include <functional>

namespace VFDesktop {

using Opener = std::function<bool(const QUrl&)>;

// True for a valid URL with one of the four schemes (compared without regard to case).
bool isAllowed(const QUrl& url);

// Hands an allowed URL to the opener; false, without calling it, for any other.
bool openUrl(const QUrl& url);

// Replaces the opener (QDesktopServices::openUrl by default; an empty one restores it) and
// returns the previous one, so that tests can record what would be opened.
Opener setOpener(Opener opener);

}  // namespace VFDesktop
