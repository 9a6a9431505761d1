// peer harness: written next
