// screen (in progress)
