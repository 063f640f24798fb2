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
// options and operands in any order, by the rules of dict/command_line.h
// ("--max-length=8", "-m8", "-fa", "--fold-c"). "-h" or "--help" anywhere
// asks for the help, and "--help" or "--version" may stand for the
// command. A usage error ends the run with "mkdict: PROBLEM\nTry 'mkdict
// --help'.\n" on standard error and status 1.
Invocation parse_mkdict_command_line(const std::vector<std::string>& args);
