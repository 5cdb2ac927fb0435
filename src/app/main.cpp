// vlmsetup: the installer's program entry.
#include "app/entry.h"

int main(int argc, char** argv) {
    return vlm::runInstaller(argc, argv);
}
