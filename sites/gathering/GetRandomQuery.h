// GetRandomQuery: the time and random fields of a gather directory request
// for a site, in one process-wide buffer of 256 bytes that each call
// overwrites. Main thread only (the one that builds directory requests).
#pragma once

class Site;

// "Time=<ddMonhh:mm:ss>&rand=<8 hex>" ("?" in place of the "&" and before
// "Time" with broken URLs), NUL-terminated, valid until the next call; the
// local time now and the site's next random number (SiteServiceHooks). Throws
// DataOverflow when the text does not fit.
const char* GetRandomQuery(const Site& site, bool brokenUrls);
