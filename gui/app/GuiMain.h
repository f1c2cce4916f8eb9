// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The window module's entry point, looked up by name when the program opens its window.
extern "C" int corvale_run_gui(int argc, char** argv);
