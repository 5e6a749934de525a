// ActionLock: whether the computer's action lock holds actions back. The
// lock is the client setting "__LockState" (OptionsManager): locked without
// end, unlocked, or locked until a date that is compared with the server's
// apparent date (EvaluationHooks::ApparentServerDate, so a wrong local clock
// neither lifts nor prolongs the lock). The action sites' own actions and
// those of the sites on the masthead's omission list are never held back.
// Main thread (the settings and the hooks are read there); never throws: a
// missing or unreadable lock state reads as not locked.
#pragma once

class Site;

// True when actions of this site are held back by the lock: never for an
// action site (master or operator) or a site whose URL text (with its
// fragment) is on the omission list; otherwise as the lock alone.
bool IsActionLockActive(const Site& site);
// The lock alone, whatever the site: false without a lock state, true for a
// lock without end, else true while the server's apparent date is before
// the expiry.
bool IsActionLockActive();
