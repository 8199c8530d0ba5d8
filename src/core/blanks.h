#pragma once

#include <QByteArrayView>

// Blanks, as catalogue and language files trim them: every byte of code 32 or less.
inline bool isBlank(char c) {
    return static_cast<unsigned char>(c) <= 32;
}

// text without the blanks at either end.
inline QByteArrayView trimBlanks(QByteArrayView text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isBlank(text[begin]))
        ++begin;
    while (end > begin && isBlank(text[end - 1]))
        --end;
    return text.sliced(begin, end - begin);
}
