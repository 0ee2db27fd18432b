// highscore (in progress)
