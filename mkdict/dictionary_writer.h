#pragma once

#include <string>
#include <vector>

// Makes `dir` and its parents when missing; ends the run with
// "mkdict: DIR: REASON\n" when that fails or `dir` is no directory.
void make_output_directory(const std::string& dir);

// A file of a build: its name in the build's directory, one of mkdict's own
// (build_record.h), and its contents.
struct BuildFile {
    std::string name;
    std::string bytes;
};

// Replaces the build in the existing directory `dir` with `files`, in
// order, and their build record (build_record.h). The regular files among
// size1.dic to size64.dic, mkdict.levels and mkdict.signatures that `files` does not name,
// left from an earlier build, are removed, so that `dir` holds a single dictionary; a symbolic
// link or a directory of such a name is left as it is, and is no part of
// the build.
//
// Builds into `dir` take turns: from here on the run holds a lock on `dir`.
// Holding it, it first completes, or undoes, a build into `dir` that was
// interrupted while it put its files in place, and removes the temporary
// and second names that killed builds left. Then it writes each file under
// a temporary name, gives each earlier file a second name (a hard link, or
// a copy where none may be made), writes the journal and renames the new
// files over the old names, all synced to the disk before the journal is
// removed. When one step fails, the steps done are undone from the second
// names. On any failure before the journal is complete, or once a failed
// build is undone, the run ends with "mkdict: PATH: REASON\n", the
// temporary files removed and `dir` holding the files it held before;
// should undoing fail too, one more line for each file that stays new says
// where its earlier file is, and the next build finishes undoing. A run
// killed at any moment leaves `dir` with the earlier build whole, the new
// one whole, or a journal that says the build was interrupted.
//
// Where `dir` cannot be opened for reading or its file system has no
// locks, builds go on without a lock and leave the files of killed builds.
void install_dictionary(const std::string& dir, const std::vector<BuildFile>& files);
