// Creating a directory together with every missing directory above it.
#ifndef KRN_CONFIGURATION_CREATE_DIRECTORY_H
#define KRN_CONFIGURATION_CREATE_DIRECTORY_H

// Creates `path` and its missing parents. Reports nothing: a directory that
// cannot be created is left missing and the caller goes on.
void CreateDirectoryPath(const char* path);

#endif
