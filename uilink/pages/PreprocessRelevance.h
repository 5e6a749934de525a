// The entry points of pages with embedded relevance. PreprocessRelevance
// copies a page file with its "relevance" instructions answered; ParseHref
// checks a UI link for a page name; MakePageAvailable answers a UI's load
// request with the processed page. Main thread only; none of them throws.
// The temporary file "_tempPageAvailable.html" of the UI cache is one fixed
// file, so two preparations never run at once.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/strings/FileLocation.h"

// Reads source whole, runs it through a tolerant instruction filter with
// the page evaluator registered (outside any site) and puts the result at
// target in one rename (a flushed temporary file beside it), so no reader
// sees part of a page. On any failure (no source, a stop request, a write
// failure) target is removed and nothing is reported.
void PreprocessRelevance(const FileLocation& source, const FileLocation& target);

// Sets name to the page name of a "cid:load?page=" link (the prefix in any
// letter case, the link percent-decoded first). The name is accepted only
// when it does not begin with '.' and holds nothing but ASCII letters,
// digits, blanks, '-', '.' and '_', so it can only name a file directly in
// the UI cache directory; the bare prefix gives an empty name. name is left
// as it was otherwise.
void ParseHref(const std::string& href, std::string& name);

// Serves a link followed on "_currentDashboard.html" or
// "_currentTechnician.html" (letter case ignored); other pages' requests are
// ignored. The linked page of the UI cache is processed and posted to the
// I/O manager as a UIPageAvailableData for pageName and channel. Any failure
// ends the call silently with nothing posted.
void MakePageAvailable(const std::string& href, const std::string& pageName, uint32_t channel);
