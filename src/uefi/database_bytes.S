/* The pci.dbn this image carries, made by the build from the same pci.ids as the installed one:
   its bytes in .rodata between two symbols. TOVRIME_DATABASE is the file's path, in quotes; an
   empty file gives an image that carries none. */
	.section .rodata
	.globl tovrime_database_start
	.hidden tovrime_database_start
	.globl tovrime_database_end
	.hidden tovrime_database_end
tovrime_database_start:
	.incbin TOVRIME_DATABASE
tovrime_database_end:
	/* Data only: the stack needs no execution. */
	.section .note.GNU-stack,"",%progbits
