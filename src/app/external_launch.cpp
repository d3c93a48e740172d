#include "app/external_launch.h"

void open_externally(App& app, const Frame& frame) {
    (void)app;
    (void)frame;
}
