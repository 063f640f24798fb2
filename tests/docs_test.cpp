// Every example that the README and the manual pages show is run as a
// reader would type it, and what the programs print is compared with what
// the document shows.
//
// An example is a line "$ COMMAND" followed by the lines of standard output
// that the document shows for it, up to the next "$ " line or the end of
// the block; a last shown line "..." shows only the start of the output.
// Examples sit in the README's ```console blocks and in the manual pages'
// .nf/.fi (or .EX/.EE) blocks that start with a "$ " line. Each document's
// examples run in order in one shell, in a fresh directory, with the built
// programs first on PATH and MUDDLE_DICT naming the default dictionary;
// the installed dictionary's directory in a command stands for the build's.
// Trailing blanks are not compared: neither Markdown nor roff keeps them
// visible.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "fixture.h"
#include "run_program.h"

namespace {

struct Example {
    int line; // where the command stands in its document
    std::string command;
    std::vector<std::string> shown;
    bool prefix_only = false;
};

const char* const DOCUMENTED_PROGRAMS[] = {MUDDLE_PATH, MUDDLE_SMALL_PATH, GLEANER_PATH, MUDDLE_PHRASE_PATH,
                                           MKDICT_PATH};

const char* const MANUAL_PAGES[] = {"man/muddle.1", "man/gleaner.1", "man/mkdict.1", "man/muddle-phrase.1"};

std::vector<std::string> lines_of(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

std::string read_document(const std::string& name)
{
    std::ifstream in(std::string(SOURCE_DIR) + "/" + name, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + name);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string without_trailing_blanks(std::string line)
{
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t'))
        line.pop_back();
    return line;
}

// Adds one line of an example block: a command starts an example, any
// other line is shown output of the example before it.
void add_block_line(const std::string& line, int number, std::vector<Example>& examples)
{
    if (line.rfind("$ ", 0) == 0) {
        examples.push_back({number, line.substr(2), {}});
    } else if (!examples.empty()) {
        if (line == "...")
            examples.back().prefix_only = true;
        else
            examples.back().shown.push_back(without_trailing_blanks(line));
    }
}

std::vector<Example> markdown_examples(const std::string& text)
{
    std::vector<Example> examples;
    bool in_block = false;
    const std::vector<std::string> lines = lines_of(text);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].rfind("```", 0) == 0)
            in_block = !in_block && lines[i] == "```console";
        else if (in_block)
            add_block_line(lines[i], static_cast<int>(i + 1), examples);
    }
    return examples;
}

// The text that a roff line inside a no-fill block prints, for the escapes
// that the manual pages use.
std::string roff_text(const std::string& line)
{
    static const std::pair<const char*, const char*> ESCAPES[] = {
        {"\\-", "-"}, {"\\&", ""}, {"\\e", "\\"}, {"\\(aq", "'"}, {"\\(dq", "\""}, {"\\(rs", "\\"},
    };
    std::string text;
    for (std::size_t i = 0; i < line.size();) {
        bool replaced = false;
        for (const auto& [escape, printed] : ESCAPES) {
            if (line.compare(i, std::strlen(escape), escape) == 0) {
                text += printed;
                i += std::strlen(escape);
                replaced = true;
                break;
            }
        }
        if (!replaced)
            text += line[i++];
    }
    return text;
}

std::vector<Example> manual_examples(const std::string& text)
{
    std::vector<Example> examples;
    std::vector<std::string> block;
    int block_start = 0;
    bool in_block = false;
    const std::vector<std::string> lines = lines_of(text);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        if (line == ".nf" || line == ".EX") {
            in_block = true;
            block.clear();
            block_start = static_cast<int>(i + 2);
        } else if (in_block && (line == ".fi" || line == ".EE")) {
            in_block = false;
            if (!block.empty() && block.front().rfind("$ ", 0) == 0) {
                for (std::size_t k = 0; k < block.size(); ++k)
                    add_block_line(block[k], block_start + static_cast<int>(k), examples);
            }
        } else if (in_block && line.rfind(".", 0) != 0) {
            block.push_back(roff_text(line));
        }
    }
    return examples;
}

const char INSTALLED_DICTIONARY_DIR[] = "/usr/local/share/muddle/dict";

std::string with_built_dictionary(std::string command)
{
    const std::string installed = INSTALLED_DICTIONARY_DIR;
    const std::string built = DEFAULT_DICTIONARY_DIR;
    for (std::size_t at = command.find(installed); at != std::string::npos;
         at = command.find(installed, at + built.size()))
        command.replace(at, installed.size(), built);
    return command;
}

std::string shell_quoted(const std::string& text)
{
    std::string quoted = "'";
    for (char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

std::string read_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Runs the examples in order in one shell and checks each one's output
// and exit status.
void run_examples(const std::string& document, const std::vector<Example>& examples)
{
    TempDir dir;
    const std::string bin = dir.file("bin");
    const std::string work = dir.file("work");
    const std::string results = dir.file("results");
    for (const std::string& made : {bin, work, results})
        std::filesystem::create_directory(made);
    for (const char* program : DOCUMENTED_PROGRAMS)
        std::filesystem::create_symlink(program,
                                        bin + "/" + std::filesystem::path(program).filename().string());

    std::string script = "export LC_ALL=C PATH=" + shell_quoted(bin) +
                         ":\"$PATH\" MUDDLE_DICT=" + shell_quoted(DEFAULT_DICTIONARY_DIR) + "\ncd " +
                         shell_quoted(work) + "\n";
    for (std::size_t i = 0; i < examples.size(); ++i) {
        const std::string result = shell_quoted(results + "/" + std::to_string(i));
        script += "{\n" + with_built_dictionary(examples[i].command) + "\n} >" + result + ".out 2>" + result +
                  ".err </dev/null; echo $? >" + result + ".status\n";
    }
    write_file(dir.file("examples.sh"), script);
    RunOptions options;
    options.time_limit_seconds = 600;
    const RunResult run = run_program("/bin/sh", {dir.file("examples.sh")}, dir.path(), options);
    ASSERT_EQ(0, run.status) << run.err;

    for (std::size_t i = 0; i < examples.size(); ++i) {
        const Example& example = examples[i];
        SCOPED_TRACE(document + ":" + std::to_string(example.line) + ": $ " + example.command);
        const std::string result = results + "/" + std::to_string(i);
        std::vector<std::string> printed;
        for (const std::string& line : lines_of(read_file(result + ".out")))
            printed.push_back(without_trailing_blanks(line));
        if (example.prefix_only && printed.size() > example.shown.size())
            printed.resize(example.shown.size());
        EXPECT_EQ(example.shown, printed);
        EXPECT_EQ("0\n", read_file(result + ".status")) << read_file(result + ".err");
    }
}

TEST(Documents, ReadmeExamplesPrintWhatTheyShow)
{
    const std::vector<Example> examples = markdown_examples(read_document("README.md"));
    ASSERT_FALSE(examples.empty());
    run_examples("README.md", examples);
}

TEST(Documents, ManualPageExamplesPrintWhatTheyShow)
{
    for (const char* page : MANUAL_PAGES) {
        SCOPED_TRACE(page);
        const std::vector<Example> examples = manual_examples(read_document(page));
        ASSERT_FALSE(examples.empty());
        run_examples(page, examples);
    }
}

} // namespace
