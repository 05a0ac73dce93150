# The tests that take longest, first in a parallel run (ctest starts the highest cost first),
# so that the short ones fill the other cores beside them rather than leave one long test
# running alone at the end. Costs are seconds measured on two cores, the sanitizer build's.
foreach(entry
    "WriteCrashTest.AKilledCommandLeavesTheOldOrTheNewState=95"
    "WriteAtomicityTest.AFailedCommandLeavesEveryTableAsItWasAndTheRetryWorksOnce=3"
    "ShareRegistryTest.LedgerSavesWaitForAWriteHeldByAnotherProcess=2")
  string(REPLACE "=" ";" pair "${entry}")
  list(GET pair 0 name)
  list(GET pair 1 cost)
  set_tests_properties("${name}" PROPERTIES COST "${cost}")
endforeach()
