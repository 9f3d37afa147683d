// Entry point of the editor.
#include <signal.h>

#include "app/startup.h"

int main(int argc, char** argv) {
    // A file-size limit makes a save fail with EFBIG, reported, instead of ending the program
    // with the document unsaved.
    signal(SIGXFSZ, SIG_IGN);
    return vemlo::RunMain(argc, argv);
}
