// The program's start-up and shut-down: everything main does, kept in the program's library so
// that tests can run it in-process.
#pragma once
#include <functional>

// Runs the program: the start-up, the event loop and the shut-down; returns the exit code.
int tonalystMain(int& argc, char** argv);

// A function called right after the application object exists, before the style file is read;
// tests use it to point the program at their own folders and to answer its dialogs.
void setTonalystStartupHook(std::function<void()> hook);
