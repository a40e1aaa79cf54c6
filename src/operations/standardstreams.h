#ifndef STANDARDSTREAMS_H
#define STANDARDSTREAMS_H

// A program started without some of its standard descriptors hands their numbers to the next
// files it opens: the serial port could become its standard error and carry every warning onto
// the line. Each missing one is taken by the null device before anything else is opened.
class StandardStreams
{
public:
    // First thing in main.
    static void guard();
    // Whether the program was started without a standard output.
    static bool outputWasMissing();
};

#endif // STANDARDSTREAMS_H
