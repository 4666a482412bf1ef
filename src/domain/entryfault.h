#pragma once

#include <QString>

// The first wrong entry of an edit panel: which field to put the focus back into, and what to say.
template <typename Field>
struct EntryFault
{
    Field field;
    QString message;
};
