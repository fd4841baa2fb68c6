// A game file that reaches into a backend: the layer check must refuse it.
#include "platform/platform.h"
#include "platform/qt/qt_form.h"
