// Entry point of the editor.
#include "app/startup.h"

int main(int argc, char** argv) {
    return vemlo::RunMain(argc, argv);
}
