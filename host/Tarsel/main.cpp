// The host program zerivu.
#include "host_program.h"

int main(int argc, char** argv)
{
    return zerivu::runHost(argc, argv);
}
