// The start-up check with the service: reports the version to "init.php" and obeys the reply.
#pragma once

// Posts "ver" to the settings' "scriptPath" + "init.php" when "isserver" is set. Ends the program
// (exit code 0) after its message when there is no framed reply, when the reply gives no map, or
// when the service refuses this version; shows the service's message, if any, and returns.
void ServiceCheck();
