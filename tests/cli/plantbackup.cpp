// plantbackup OLD NEW BACKUP: writes at BACKUP what an in-place save that was replacing the
// content of the file OLD by that of NEW leaves beside the file when it is killed, for the
// command-line tests of the recovery. Names are the system's bytes, as given.
#include "filebytes.h"
#include "plantedbackup.h"

#include <cstdio>

int main(int argc, char **argv) {
    if (argc != 4) {
        std::fputs("usage: plantbackup OLD NEW BACKUP\n", stderr);
        return 2;
    }
    return writeNative(argv[3], backupBytes(nativeBytes(argv[1]), nativeBytes(argv[2]))) ? 0 : 2;
}
