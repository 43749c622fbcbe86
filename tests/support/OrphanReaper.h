#pragma once

// Ends what a test program leaves running when it dies before its teardown (a sanitizer's stop,
// a crash, a time-out of the test runner): the offices it started and any other program of its.
// Every program it starts inherits STATION_TEST_OWNER=<its pid>; a watcher outside its process
// tree waits for the test program's end and then kills each process that still carries that
// mark. Called first thing in main, before any thread exists.
void StartOrphanReaper();
