#ifndef CLIOUTPUT_H
#define CLIOUTPUT_H

#include <QByteArray>
#include <QString>

// Where the shell tool's lines go. Standard output carries the record of the run; once it cannot
// be written (the reader closed the pipe, the disk is full, the tool was started without it) the
// run has to stop as it would on Ctrl+C, and the rest of the record goes to standard error, where
// it still tells what became of the luminaire.
class CliOutput
{
public:
    // One line, at once, so that a script reading the pipe sees each step as it happens. False
    // when it could not go to standard output: it went to standard error, after a line saying
    // why, as every later one does.
    static bool printLine(const QByteArray &line);
    // Text as it is, such as a help screen, on the same terms.
    static bool print(const QByteArray &text);
    static void printError(const QByteArray &line);
    // A message of the tool's own on standard error, behind its name.
    static void tell(const QString &message);

    // False, after saying why, once standard output is lost: nothing whose record cannot be kept
    // should start.
    static bool usable();
    static bool outputLost();
};

#endif // CLIOUTPUT_H
