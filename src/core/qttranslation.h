#ifndef QTTRANSLATION_H
#define QTTRANSLATION_H

// Qt's own words in Russian, as the tool's are: the buttons of standard dialogs, file dialogs, the
// menu of every text field, the shell tool's usage lines. Qt's Russian translation comes with the
// system (Debian's qt6-translations-l10n); without it Qt speaks English and nothing else changes.
class QtTranslation
{
public:
    // Into the running application; false when there is no translation to load.
    static bool install();
};

#endif // QTTRANSLATION_H
