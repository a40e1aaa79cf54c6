#ifndef READERAPP_H
#define READERAPP_H

#include <functional>

class MainWindow;

// The window program from start to end, shared by talvera-reader and the tests that run the
// window as a process of its own and end it from outside. `shown` runs once the window is shown,
// before the event loop starts.
int runReader(int argc, char *argv[], const std::function<void(MainWindow &)> &shown = {});

#endif // READERAPP_H
