// play (in progress)
