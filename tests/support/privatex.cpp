/*
 * Starts this test again under xvfb-run with a private X server, setting the flag first so the
 * started process sees it and returns at once instead of starting another.
 */
#include "support/privatex.h"

#include <QByteArray>
#include <QtGlobal>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>
#include <vector>

void runOnPrivateX(int argc, char** argv)
{
    if (qEnvironmentVariableIsSet("BRIMVALE_PRIVATE_X"))
        return;
    qputenv("BRIMVALE_PRIVATE_X", "1");
    qputenv("QT_QPA_PLATFORM", "xcb");
    std::vector<char*> command{const_cast<char*>("xvfb-run"), const_cast<char*>("-a"),
                               const_cast<char*>("-s"), const_cast<char*>("-nolisten tcp")};
    for (int i = 0; i < argc; ++i)
        command.push_back(argv[i]);
    command.push_back(nullptr);
    // Returns only if execvp fails.
    execvp(command.front(), command.data());
    std::perror("xvfb-run");
    std::exit(EXIT_FAILURE);
}
