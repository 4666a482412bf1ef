#pragma once

// For a test that needs a real window system (keyboard focus, window titles): starts this program
// again under a private X server of its own (xvfb-run, no TCP) unless it already runs on one.
// Returns in the process that is to run the tests; exits when xvfb-run can't be started.
void runOnPrivateX(int argc, char** argv);
