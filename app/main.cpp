#include "Startup.h"

int main(int argc, char** argv)
{
    return tonalystMain(argc, argv);
}
