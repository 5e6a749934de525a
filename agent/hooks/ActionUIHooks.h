// InstallActionUIHooks: agent start-up wires the UI link into the action
// manager's UI table (actions/lifecycle/ActionUIHooks.h): each posting
// builds the UI link's record from the action manager's values and hands it
// to the I/O manager (WriteToIOMan), and the manager's step takes the
// queued replies through TakeActionUIReplies; page requests go to the UI
// link's page server (MakePageAvailable). Main thread, before the service
// loop; calling it again changes nothing.
#pragma once

void InstallActionUIHooks();
