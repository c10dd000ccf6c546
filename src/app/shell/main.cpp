/*
 * Entry point: the application assembly runs the program and supplies the exit code.
 */
#include "app/shell/ApplicationAssembly.h"

int main(int argc, char *argv[])
{
    return ApplicationAssembly::runAsExecutable(argc, argv);
}
