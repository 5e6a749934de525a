// TakeActionUIReplies: the action manager's side of what the I/O manager
// queued for the main thread. It takes every queued record and hands each,
// by its type, to the action manager's answer operations (answered offers
// and requests, the reminder and run-at times, page requests, logouts), logs
// the UI process's starts and ends, and logs the program's font and
// transcoding failures, after which the UI stops using the locale (and the
// agent's character handling falls back to "C" unless the ActionManager
// LocaleEnable setting forbids it). A record of any other type writes the
// event message "Unexpected UI message". Agent start-up installs it as
// ActionUIHooks::TakeReplies; the action manager's step calls it.
// Main thread only.
#pragma once

// Handles the records in queue order and destroys each after its handling.
// A record whose handling throws (an answer for an action that is gone, a
// record whose class does not fit its type number) is dropped and the next
// one handled; nothing passes out.
void TakeActionUIReplies();
