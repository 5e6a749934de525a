// The names in a directory held open by a descriptor, listed through that
// descriptor (scandirat of "." through the FileSystemCalls seam), so that the
// directory listed is the one opened, whatever its path names meanwhile.
// "." and ".." are left out; the order is alphasort's, as FileLoop lists. A
// directory that cannot be listed lists nothing. Any thread.
#pragma once

#include <string>
#include <vector>

std::vector<std::string> ListDirectoryNames(int directory);
