/*
 * Runs the program proper unless the command line alone already yields an exit code.
 */
#include "app/Program.h"
#include "app/ProgramInfo.h"

#include <cstdio>

int main(int argc, char** argv) {
    if (const std::optional<int> answered = tessik::AnswerCommandLine(argc, argv, stdout))
        return *answered;
    return tessik::RunProgram(argc, argv);
}
