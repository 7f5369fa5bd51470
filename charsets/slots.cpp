// Stores this subsystem's function slots in a new table.
#include "charsets/charsets.h"

namespace zt {

void FillCharsetSlots(ZAPIServices *t) {
    t->LowerCase = LowerCase;
    t->UpperCase = UpperCase;
    t->CountChars = CountChars;
    t->ToHtmlEntities = ToHtmlEntities;
    t->CharsetToUnicode = CharsetToUnicode;
    t->UnicodeToCharset = UnicodeToCharset;
    t->ConvertCharset = ConvertCharset;
    t->IsLeadByte = IsLeadByte;
}

} // namespace zt
