// The UI cache the notification program reads its pages, icons and
// translation files from: rebuilt at every start from the library's
// "Reference" directory and the data directory's "__UISupport" directory
// (support files win), with the two dashboard pages answered for relevance
// and the action site's icon as the fallback icon. Also the session
// directory the UI channel makes each console session's folder in. Main
// thread, at start-up before the I/O manager exists.
#pragma once

class Site;

// Whether a file of the reference or support directory belongs in the
// cache: any name not beginning with '_', the four reserved page and icon
// names, and translation files "_brand...xlat" of at least 11 characters.
bool IsUICacheFile(const char* name);

// Empties and re-creates the cache and the session directory (root's and not
// writable by others: the UI channel makes each user's folder in it), copies
// the files in (a file that cannot be copied is skipped), pre-evaluates
// "_dashboard.html" and "_technician.html" into "_currentDashboard.html" and
// "_currentTechnician.html", and takes the action site's "_clientui.ico"
// when the cache has none. Throws the file layer's exceptions for the two
// directories themselves.
void RebuildUICache(const Site* actionSite);
