// Compiles the forms' headers on their own while their sources are written.
#include "ui/FDisclaimer.h"
#include "ui/FMain.h"
#include "ui/FileDrop.h"
#include "ui/Forms.h"
#include "ui/GetPrefs.h"
