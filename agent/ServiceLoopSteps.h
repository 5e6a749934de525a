// Small steps the service loop's cycle and its end of an evaluation pass
// share. Main thread only.
#pragma once

class AuthenticationHandler;
class UploadManager;

// auth from the proxy settings: proxy user, password, server and port, no
// server credentials.
void SetProxyAuthentication(AuthenticationHandler& auth);
// After the proxy settings were read again: when they changed, auth is set
// from them and a running upload manager (none: nothing) is paused, so that
// the next upload-settings step hands it the new proxy.
void TakeNewProxySettings(AuthenticationHandler& auth, UploadManager* uploadManager);
// Requests the stop with that reason; false, for "the loop ends".
bool EndLoop(unsigned reason);
// Whether a stop is requested.
bool StopRequested();
