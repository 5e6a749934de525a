// TakeActionUIReplies: the action manager's side of what the I/O manager
// queued for the main thread. It takes every queued record and hands each,
// by its type, to the action manager's answer operations (answered offers
// and requests, the reminder and run-at times, page requests, logouts), logs
// the UI process's starts and ends, and logs the program's font and
// transcoding failures; such a failure while the UI uses the locale ends
// that use (and, while the ActionManager LocaleEnable setting is on, as it
// is by default, the agent's character handling falls back to "C"). A
// record of any other type writes the event message "Unexpected UI
// message". Agent start-up installs it as ActionUIHooks::TakeReplies; the
// action manager's step calls it. Main thread only.
#pragma once

// Handles the records in queue order and destroys each after its handling.
// A record whose handling throws (an answer for an action that is gone, a
// record whose class does not fit its type number) is dropped and the next
// one handled; only a failure to take the records (no memory) passes.
void TakeActionUIReplies();
