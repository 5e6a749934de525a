// GetDnsDomainName: this computer's fully qualified DNS name (the canonical
// name the resolver gives for the local host name), for the relevance
// engine's context. Keeps its state on its own stack; any thread.
#pragma once

// On success *name points to a NUL-terminated copy in a block from allocate,
// which the caller owns, and the result is true. False, allocate not called,
// for a null name or allocate; false when the host name cannot be read, does
// not resolve or has no canonical name, or allocate gives no block. Never
// throws.
bool GetDnsDomainName(char** name, void* (*allocate)(unsigned long));
