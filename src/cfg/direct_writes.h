// Setting keys whose value goes straight into a file of the run's printer,
// at once, instead of (or besides) into the settings record: general.hideui
// and general.stsdialogpos into general.ini, general.sentineltemplate into
// sentineltemplate.txt. Failures are silent; the run goes on.
#pragma once

#include <cstdint>
#include "store/key_context.h"

// general.hideui: the text exactly as given (empty too) as key hideui of
// general.ini; the settings record is left alone.
KeyOutcome HandleHideUi(KeyContext& context, int32_t instance, const char16_t* value);
// general.stsdialogpos: the first 19 characters into the record, the whole
// text as key stsdialogpos of general.ini.
KeyOutcome HandleStsDialogPos(KeyContext& context, int32_t instance, const char16_t* value);
// general.sentineltemplate: sentineltemplate.txt replaced by the text, in
// the encoding the old file had (ANSI when it was missing or unmarked).
KeyOutcome HandleSentinelTemplate(KeyContext& context, int32_t instance, const char16_t* value);
