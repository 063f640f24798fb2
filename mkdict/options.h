#pragma once

#include <string>
#include <vector>

#include "build.h"
#include "check.h"
#include "list.h"

enum class Command { HELP, VERSION, BUILD, CHECK, LIST };

// A command line read: the command and the options of that command.
struct Invocation {
    Command command = Command::HELP;
    BuildOptions build;
    CheckOptions check;
    ListOptions list;
};

// Reads the arguments after the program name: a command word, then its
// options and operands in any order. An option's value is the next
// argument, or follows "=" in the long form ("--max-length=8"); "--" ends
// the options and "-" is an operand. "-h" or "--help" anywhere asks for the
// help. A usage error ends the run with "mkdict: PROBLEM\nTry 'mkdict
// --help'.\n" on standard error and status 1.
Invocation parse_command_line(const std::vector<std::string>& args);
