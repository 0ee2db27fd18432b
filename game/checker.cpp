// Level checker (in progress).
