// result (in progress)
