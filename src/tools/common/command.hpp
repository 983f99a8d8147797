#pragma once
// Command: one subcommand of tidewell as main() runs it. A command's file has one function that adds
// it to the program, its options filled into arguments the Command owns, and returns it: a new
// subcommand is that file and its line in main.cpp's list. Made and run on the main thread.

#include <functional>

namespace CLI {
class App;
}

namespace tidewell_vsthost::tools {

struct Command {
  CLI::App* app = nullptr;    // the subcommand, owned by the program's CLI::App
  std::function<int()> run;  // once parsed, when `app` is the subcommand given: runs it; the exit status
};

}  // namespace tidewell_vsthost::tools
